#pragma once
// Carries a byte block inside a framework Value: what a data load or a
// module's bytes member hands on.

#include <memory>

#include "qob/Object.h"
#include "qob/Value.h"
#include "runtime/ByteArray.h"

namespace qob {

class BytesValue : public Object {
public:
    explicit BytesValue(std::shared_ptr<runtime::ByteArray> bytes) : Bytes(std::move(bytes)) {}
    std::shared_ptr<runtime::ByteArray> Bytes;

    std::string typeName() const override { return "ByteArray"; }
    static Value of(std::vector<uint8_t> bytes) {
        return Value(std::make_shared<BytesValue>(std::make_shared<runtime::ByteArray>(std::move(bytes))));
    }
};

}  // namespace qob
