#pragma once
// A text or byte-block load: hands on the text (type TEXT) or the bytes in
// a BytesValue (type DATA).

#include "qob/res/GenericLoader.h"
#include "runtime/loaders/URLLoader.h"

namespace qob {

class DataLoader : public GenericLoader {
public:
    DataLoader(std::string base, std::string source, std::string resID, bool text);

protected:
    std::shared_ptr<runtime::FileLoader> makeLoader() override;
    Value resource() const override;

private:
    std::shared_ptr<runtime::URLLoader> urlLoader_;
};

}  // namespace qob
