/*
 * Serves text look-ups and edits from one static table that may not exist yet; find returns a
 * pointer into it, valid until that entry is removed or the table is destroyed.
 */
#include "qob/L.h"

namespace qob {

std::unique_ptr<L::Table> L::table_;

const std::string* L::find(std::string_view id) {
    if (!table_) return nullptr;
    auto it = table_->find(std::string(id));
    return it == table_->end() ? nullptr : &it->second;
}

std::string L::get(std::string_view id, std::string_view fallback) {
    const std::string* text = find(id);
    return text ? *text : std::string(fallback);
}

void L::set(std::string id, std::string text) {
    if (table_) (*table_)[std::move(id)] = std::move(text);
}

void L::remove(const std::string& id) {
    if (table_) table_->erase(id);
}

}  // namespace qob
