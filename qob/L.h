#pragma once
// The global table of localized strings: text ID -> text. It does not exist
// until Localize::init creates it; writes before then are dropped and reads
// find nothing. Writers: Localize::addStringsJSON and asset libraries (which
// remove their own IDs again when unloaded). A later write replaces a text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qob {

class L {
public:
    L() = delete;
    using Table = std::unordered_map<std::string, std::string>;

    static bool exists() { return table_ != nullptr; }
    // Creates the table, empty (Localize::init does this once per run).
    static void create() { table_ = std::make_unique<Table>(); }
    // For tests: back to "does not exist".
    static void destroy() { table_.reset(); }

    // The text of an ID, or none.
    static const std::string* find(std::string_view id);
    // The text of an ID, or `fallback`.
    static std::string get(std::string_view id, std::string_view fallback = "");
    static bool has(std::string_view id) { return find(id) != nullptr; }
    static void set(std::string id, std::string text);
    static void remove(const std::string& id);
    static size_t size() { return table_ ? table_->size() : 0; }
    // The table itself, or none before init.
    static const Table* table() { return table_.get(); }

private:
    static std::unique_ptr<Table> table_;
};

}  // namespace qob
