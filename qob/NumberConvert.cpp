/*
 * Prints a double by taking the shortest round-trip digits from to_chars and laying them out
 * again, either as plain decimals or with an exponent.
 */
#include "qob/NumberConvert.h"

#include <charconv>
#include <cstdlib>

namespace qob {

std::string numberToString(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // also -0
    // Shortest round-trip digits in scientific form: d.ddde[+-]x.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    size_t e = sci.find('e');
    std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : "");
    // For 1234.5, sci is "1.2345e+03", so digits is "12345", n is 4 and k is 5, giving "1234.5".
    // Exponents start at n = 22 (1e+21) and at n = -6 (1e-7).
    int n = std::atoi(sci.c_str() + e + 1) + 1;  // decimal point position
    int k = static_cast<int>(digits.size());
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, n) + "." + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(-n, '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return out;
}

}  // namespace qob
