/*
 * Gathers facts from the platform layer, the application, the audio output and the locale into one
 * line of text, and passes memory queries on to the platform. Values are escaped as the line is
 * put together, so a reader can split on "&" and "=" first and decode afterwards.
 */
#include "runtime/system/System.h"

#include <vector>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/SystemLocale.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/system/SystemPlatform.h"

namespace runtime {
namespace {

// The percent sign is escaped too, or a literal "%26" in a value would decode as "&". For example,
// "a&b" becomes "a%26b": '&' is 0x26, whose high and low four bits index the digits 2 and 6.
std::string escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '&' || c == '=' || c == '%') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

std::string System::capabilities() {
    const platform::MachineFacts machine = platform::machineFacts();
    std::vector<std::pair<std::string, std::string>> pairs;
    // An empty os or cpu means the platform does not tell, so the pair is left out rather than
    // written with no value.
    if (!machine.os.empty()) pairs.emplace_back("os", machine.os);
    if (!machine.cpu.empty()) pairs.emplace_back("cpu", machine.cpu);
    pairs.emplace_back("cores", std::to_string(machine.cores));
    pairs.emplace_back("ram", std::to_string(machine.ramMB) + " MB");
    NativeApp& app = NativeApp::get();
    pairs.emplace_back("screen", std::to_string(app.stageWidth()) + "x" + std::to_string(app.stageHeight()));
    // The cast drops the fraction: 96.5 is given as 96.
    pairs.emplace_back("dpi", std::to_string(static_cast<int>(app.screenDPI())));
    pairs.emplace_back("video", machine.video);
    pairs.emplace_back("audio", AudioOutput::get().description());
    // The comma is not among the escaped characters, so the list stays readable in the line.
    pairs.emplace_back("languages", joined(SystemLocale::preferredLanguages(), ","));
    pairs.emplace_back("version", NativeApp::version());
    std::string out;
    for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + escape(value);
    return out;
}

uint64_t System::totalMemory() { return platform::residentBytes(); }

std::string System::gc() {
    platform::returnFreeMemory();
    const std::string text = "Nothing to collect: memory is freed as soon as its last owner releases it";
    DebugOutput::write(text);
    return text;
}

}  // namespace runtime
