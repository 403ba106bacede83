#pragma once
// Named resource libraries: modules whose members are filed, once each,
// under lower-case resource names in the library's Dict, some decoded first
// by the decoder of their name's type suffix ("logo_fvg" -> "logo" through
// "fvg"). A resource is named by library and resource name, or by one ID
// "library.resource". Asking for a resource of a library that has not
// arrived starts loading it and hands back a Future.
//
//   ResManager::init("content");
//   ResManager::addLibraryURL("ui", "ui.zip");
//   Value logo = ResManager::getResource("UI.Logo");   // a Future the first time
//
// Everything is static and runs on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "qob/Dict.h"
#include "qob/Value.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/res/Future.h"
#include "qob/res/ResLoader.h"
#include "runtime/EventDispatcher.h"

namespace qob {

class ResManager {
public:
    ResManager() = delete;

    // (resource, base name, library Dict) -> the value to file under the
    // base name, or none when the decoder filed its results itself.
    using Decoder = std::function<Value(const Value&, const std::string&, const DictPtr&)>;

    // Lower-case library name -> location.
    static DictPtr LibraryURLs;
    // Lower-case library name -> the library's Dict (with "_LibName").
    static DictPtr Libraries;

    // Creates the internal loader and the dispatcher; registers "fvg", "fvl" and "str".
    static void init(const std::string& base = "", bool cacheBusting = false);
    static bool initialized() { return InternalLoader != nullptr; }
    static ResLoader* loader() { return InternalLoader.get(); }

    static void addLibraryURL(const std::string& libname, const std::string& url);
    // `resType` is matched exactly against the lower-case suffix.
    static void addResourceDecoder(const std::string& resType, Decoder decoder);
    static void loadLibrary(const std::string& libname, const std::optional<std::string>& url = std::nullopt);
    static bool isLibraryLoaded(const std::string& libname);
    static void unloadLibrary(const std::string& libname);
    // Files the members of a module's root object; returns the library Dict.
    static DictPtr addLibrary(const std::string& libname, const Value& lib);

    // The entry, a Future while the library is on its way, or none.
    static Value getResource(const std::string& libname, const std::optional<std::string>& resID = std::nullopt);
    static DisplayObjectFactoryPtr getDisplayObjectFactory(const std::string& libname,
                                                           const std::optional<std::string>& resID = std::nullopt);
    static runtime::DisplayObjectPtr getDisplayObject(const std::string& libname,
                                                      const std::optional<std::string>& resID = std::nullopt);
    static runtime::BitmapDataPtr getBitmapData(const std::string& libname,
                                                const std::optional<std::string>& resID = std::nullopt);
    static void listLibraryContents(const std::string& libname);

    static void addEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                                 bool useCapture = false, int priority = 0, bool useWeakReference = true);
    static void removeEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                                    bool useCapture = false);

private:
    // The tests' reset (tests/support/ResManagerReset.h) empties the registry.
    friend class ResManagerReset;

    static void libraryArrived(const std::string& libname, const Value& module);
    // Lower-cased (library, resource); none (after logging) for an ID without ".".
    static std::optional<std::pair<std::string, std::string>> splitID(const std::string& libname,
                                                                      const std::optional<std::string>& resID);
    static void fileMember(const std::string& libname, const DictPtr& library, const std::string& memberName,
                           const Value& instance, const DisplayObjectFactory::DisplayClass& displayClass);
    static runtime::EventDispatcher& dispatcher();

    static std::map<std::string, Decoder> ResTypeDecoders;
    static std::map<std::string, std::map<std::string, FuturePtr>> Futures;
    static std::unique_ptr<ResLoader> InternalLoader;
    static std::unique_ptr<runtime::EventDispatcher> Dispatcher;
};

}  // namespace qob
