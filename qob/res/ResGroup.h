#pragma once
// One notify group of a ResLoader: the loads it waits for, their byte
// counts, and the functions told about each load and about the end.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "qob/Value.h"
#include "qob/res/GenericLoader.h"

namespace qob {

class ResLoader;

class ResGroup {
public:
    // (group name, identifier, resource type, resource)
    using ResLoadedFunc = std::function<void(const Value&, const std::string&, uint32_t, const Value&)>;
    // (group name, true if any load of the group failed)
    using FullyLoadedFunc = std::function<void(const Value&, bool)>;
    // (group name, identifier, reason)
    using ErrorFunc = std::function<void(const Value&, const std::string&, const std::string&)>;

    explicit ResGroup(ResLoader* parent) : Parent(parent) {}

    ResLoader* Parent;
    // Text once named; undefined while the group is open.
    Value Name;
    // Loads not finished, by identifier (a repeated identifier keeps both).
    std::multimap<std::string, GenericLoaderPtr> Awaiting;
    std::map<GenericLoaderPtr, uint64_t> BytesLoaded;
    ResLoadedFunc ResLoadedNotify;
    FullyLoadedFunc FullyLoadedNotify;
    ErrorFunc ErrorNotify;
    int32_t NumLeft = 0;
    int32_t NumErrors = 0;
};

}  // namespace qob
