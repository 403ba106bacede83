/*
 * Turns configuration text into a dictionary in one pass: the text is cut at line feeds, each line
 * is trimmed, and the first "=" splits it into a lower-cased key and a value that keeps its case.
 */
#include "qob/ConfigProperties.h"

#include "qob/Log.h"
#include "qob/QOBUtil.h"
#include "runtime/TextCase.h"

namespace qob {

std::shared_ptr<ConfigProperties> ConfigProperties::parseConfig(std::string_view data) {
    auto result = std::make_shared<ConfigProperties>();
    if (data.empty()) {
        Log::info("Parsed empty config file");
        return result;
    }
    size_t start = 0;
    // With no line feed left, lf becomes data.size() and start ends one past it, which stops the
    // loop. Text ending in a line feed yields a last empty line, skipped below.
    while (start <= data.size()) {
        size_t lf = data.find('\n', start);
        if (lf == std::string_view::npos) lf = data.size();
        std::string line = QOBUtil::trim(data.substr(start, lf - start));
        start = lf + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Log::warning("Invalid config line: " + line);
            continue;
        }
        size_t second = line.find('=', eq + 1);
        std::string key = runtime::TextCase::toLower(QOBUtil::trim(std::string_view(line).substr(0, eq)));
        std::string value = QOBUtil::trim(
            std::string_view(line).substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1));
        result->set(Value(std::move(key)), Value(std::move(value)));
    }
    return result;
}

}  // namespace qob
