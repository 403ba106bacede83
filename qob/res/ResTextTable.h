#pragma once
// A module member holding named texts: the "str" decoder files each of them.

#include <string>
#include <utility>
#include <vector>

#include "qob/Object.h"

namespace qob {

class ResTextTable : public Object {
public:
    explicit ResTextTable(std::vector<std::pair<std::string, std::string>> constants)
        : Constants(std::move(constants)) {}
    // Name and text, in the order of the table.
    std::vector<std::pair<std::string, std::string>> Constants;

    std::string typeName() const override { return "ResTextTable"; }
};

}  // namespace qob
