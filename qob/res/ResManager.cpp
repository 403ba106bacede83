/*
 * Fills shared dictionaries of resources from library modules and answers look-ups in them,
 * loading a library that a look-up finds missing. Loads go through InternalLoader, so init must
 * come first. An arriving module is filed member by member, some passing through a decoder chosen
 * by name suffix; then waiting futures are answered and a ResEvent is sent. The state is static,
 * and names are lower-cased both when filing and when looking up, so a resource stored under a key
 * with capitals would not be found.
 */
#include "qob/res/ResManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "qob/Log.h"
#include "qob/graphic/DisplayValue.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/ImageDataFVG.h"
#include "qob/res/BytesValue.h"
#include "qob/res/ResEvent.h"
#include "qob/res/ResModule.h"
#include "qob/res/ResTextTable.h"
#include "runtime/Error.h"

namespace qob {

DictPtr ResManager::LibraryURLs = Dict::create();
DictPtr ResManager::Libraries = Dict::create();
std::map<std::string, ResManager::Decoder> ResManager::ResTypeDecoders;
std::map<std::string, std::map<std::string, FuturePtr>> ResManager::Futures;
std::unique_ptr<ResLoader> ResManager::InternalLoader;
std::unique_ptr<runtime::EventDispatcher> ResManager::Dispatcher;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::shared_ptr<runtime::ByteArray> bytesOf(const Value& resource) {
    auto bytes = resource.as<BytesValue>();
    if (!bytes) throw runtime::TypeError("the resource is not a byte block");
    // Rewound because the byte block is shared and an earlier read may have moved its position.
    bytes->Bytes->setPosition(0);
    return bytes->Bytes;
}

Value decodeFVG(const Value& resource, const std::string&, const DictPtr&) {
    ImageDataPtr image = ImageData::readFromFVG(*bytesOf(resource));
    return Value(std::make_shared<DisplayObjectFactory>(Value(image)));
}

// Images and texts are filed under lower-case names like every resource, so
// that the look-ups, which lower-case what they are asked for, find them.
Value decodeFVL(const Value& resource, const std::string& baseName, const DictPtr& library) {
    DictPtr images = ImageDataFVG::readLibrary(*bytesOf(resource));
    // An image "Home" in a library with base name "Icons" is filed as "icons.home". The undefined
    // result tells fileMember that there is nothing more to file under the base name.
    const std::string prefix = lower(baseName) + ".";
    for (const Value& name : images->keys()) {
        library->set(Value(prefix + lower(name.toString())),
                     Value(std::make_shared<DisplayObjectFactory>(images->at(name))));
    }
    return Value();
}

Value decodeStr(const Value& resource, const std::string& baseName, const DictPtr& library) {
    auto table = resource.as<ResTextTable>();
    if (!table) throw runtime::TypeError("the resource is not a text table");
    const std::string prefix = lower(baseName) + ".";
    for (const auto& [name, text] : table->Constants) library->set(Value(prefix + lower(name)), Value(text));
    return Value();
}

}  // namespace

void ResManager::init(const std::string& base, bool cacheBusting) {
    // A repeated init destroys the previous loader, which drops its loads in flight; libraries
    // already filed stay.
    InternalLoader = std::make_unique<ResLoader>(base, cacheBusting);
    dispatcher();
    addResourceDecoder("fvg", decodeFVG);
    addResourceDecoder("fvl", decodeFVL);
    addResourceDecoder("str", decodeStr);
}

runtime::EventDispatcher& ResManager::dispatcher() {
    // Created on first use, so listeners can be added before init.
    if (!Dispatcher) Dispatcher = std::make_unique<runtime::EventDispatcher>();
    return *Dispatcher;
}

void ResManager::addLibraryURL(const std::string& libname, const std::string& url) {
    LibraryURLs->set(Value(lower(libname)), Value(url));
}

void ResManager::addResourceDecoder(const std::string& resType, Decoder decoder) {
    // fileMember looks this up with the last three characters of a lower-cased name, so a key of
    // another length or with capitals is never reached.
    ResTypeDecoders[resType] = std::move(decoder);
}

void ResManager::loadLibrary(const std::string& libname, const std::optional<std::string>& url) {
    const std::string name = lower(libname);
    if (url) addLibraryURL(name, *url);
    const Value location = LibraryURLs->at(Value(name));
    if (!location.isText()) {
        Log::error("Tried to load unknown library: " + name);
        return;
    }
    if (!InternalLoader) {
        Log::error("Tried to load library " + name + " before ResManager.init");
        return;
    }
    Log::info("Loading library " + name + " from " + location.asText());
    // The library name serves as identifier, which is how libraryArrived learns which library the
    // module belongs to.
    InternalLoader->loadModule(location.asText(), name);
    // Each library is a group of its own, named after it.
    InternalLoader->setNotifyGroup(
        name, nullptr, [](const Value&, const std::string& id, uint32_t, const Value& r) { libraryArrived(id, r); });
}

bool ResManager::isLibraryLoaded(const std::string& libname) { return Libraries->contains(Value(lower(libname))); }

// The entry in LibraryURLs stays, so a later look-up can load the library again.
void ResManager::unloadLibrary(const std::string& libname) { Libraries->remove(Value(lower(libname))); }

DictPtr ResManager::addLibrary(const std::string& libname, const Value& lib) {
    const std::string name = lower(libname);
    // An existing library is added to, not replaced; a value that is no ResModule just yields the
    // library, created if need be.
    DictPtr library = Libraries->at(Value(name)).asDict();
    if (!library) {
        library = Dict::create();
        // This mixed-case key cannot clash with a member, whose name is lower-cased and loses its
        // leading underscores.
        library->set(Value("_LibName"), Value(name));
        Libraries->set(Value(name), Value(library));
    }
    auto module = lib.as<ResModule>();
    if (!module) return library;
    std::vector<const ResModule::Member*> members;
    for (const auto& m : module->Members) members.push_back(&m);
    // Sorting makes the filing order independent of the archive: when two names differ only in
    // case, the later one in this order replaces the earlier.
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return lessUtf16(a->Name, b->Name); });
    for (const ResModule::Member* m : members) {
        Value instance;
        try {
            instance = m->Class();
        } catch (const std::exception& e) {
            Log::error("Exception decoding " + lower(m->Name), e);
            continue;
        }
        fileMember(name, library, m->Name, instance, m->DisplayClass);
    }
    return library;
}

void ResManager::fileMember(const std::string& libname, const DictPtr& library, const std::string& memberName,
                            const Value& instance, const DisplayObjectFactory::DisplayClass& displayClass) {
    // "_Logo_FVG" loses its leading underscore and becomes "logo_fvg": eight characters with "_"
    // at index 4, so the base is "logo" and the type "fvg". The test looks at position alone, so
    // "my_cat" is also taken as type "cat", and without such a decoder it is logged and not filed.
    std::string resName = lower(memberName);
    resName.erase(
        0, resName.find_first_not_of('_') == std::string::npos ? resName.size() : resName.find_first_not_of('_'));
    if (resName.size() > 4 && resName[resName.size() - 4] == '_') {
        const std::string base = resName.substr(0, resName.size() - 4);
        const std::string type = resName.substr(resName.size() - 3);
        auto decoder = ResTypeDecoders.find(type);
        if (decoder == ResTypeDecoders.end()) {
            Log::error("Resource " + libname + "." + resName + " has unknown decoder type");
            return;
        }
        try {
            Value decoded = decoder->second(instance, base, library);
            if (!decoded.isNullish()) library->set(Value(base), decoded);
        } catch (const std::exception& e) {
            Log::error("Exception decoding " + resName, e);
        }
        return;
    }
    auto display = instance.as<DisplayValue>();
    // A bitmap is wrapped as such even when a display class is given; otherwise the class goes
    // into the factory, so that display look-ups, which accept factories alone, can find it.
    // Anything else is filed unchanged.
    if (display && display->Bitmap) {
        library->set(Value(resName), Value(std::make_shared<DisplayObjectFactory>(display->Bitmap)));
    } else if (display && displayClass) {
        library->set(Value(resName), Value(std::make_shared<DisplayObjectFactory>(displayClass)));
    } else {
        library->set(Value(resName), instance);
    }
}

void ResManager::libraryArrived(const std::string& libname, const Value& module) {
    // Filing comes before the futures and the event, so callbacks and listeners already find the
    // library.
    addLibrary(libname, module);
    const std::string name = lower(libname);
    DictPtr library = Libraries->at(Value(name)).asDict();
    auto waiting = Futures.find(name);
    if (waiting != Futures.end()) {
        // The futures are moved out and their entry erased before any callback runs, because a
        // callback can call getResource and change Futures while the loop is under way.
        std::map<std::string, FuturePtr> futures = std::move(waiting->second);
        Futures.erase(waiting);
        for (const auto& [resName, future] : futures) {
            if (!future->Callback) continue;
            try {
                future->result(library->at(Value(resName)));
            } catch (const std::exception& e) {
                Log::error("Error in resource library future callback: ", e);
            }
        }
    }
    ResEvent event(ResEvent::LIBRARY_LOADED, name);
    dispatcher().dispatchEvent(event);
}

std::optional<std::pair<std::string, std::string>> ResManager::splitID(const std::string& libname,
                                                                       const std::optional<std::string>& resID) {
    // Given a separate resID, libname is used whole. Otherwise the first dot divides:
    // "Lib.Icons.Home" gives "lib" and "icons.home", which matches the dotted names that decodeFVL
    // files.
    if (resID) return std::make_pair(lower(libname), lower(*resID));
    const std::string id = lower(libname);
    const size_t dot = id.find('.');
    if (dot == std::string::npos) {
        Log::error("Error breaking down resourceID: " + id);
        return std::nullopt;
    }
    return std::make_pair(id.substr(0, dot), id.substr(dot + 1));
}

// Returns undefined when there is neither a resID nor a dot to split at, the filed value if the
// library is present, and otherwise a Future. The caller sets its Callback after this returns,
// which is in time because results do not arrive during a load call.
Value ResManager::getResource(const std::string& libname, const std::optional<std::string>& resID) {
    auto names = splitID(libname, resID);
    if (!names) return Value();
    const auto& [lib, res] = *names;
    DictPtr library = Libraries->at(Value(lib)).asDict();
    if (library) return library->at(Value(res));
    loadLibrary(lib);
    auto future = std::make_shared<Future>();
    Futures[lib][res] = future;  // replaces an earlier future for the same pair
    return Value(future);
}

DisplayObjectFactoryPtr ResManager::getDisplayObjectFactory(const std::string& libname,
                                                            const std::optional<std::string>& resID) {
    auto names = splitID(libname, resID);
    if (!names) return nullptr;
    const auto& [lib, res] = *names;
    DictPtr library = Libraries->at(Value(lib)).asDict();
    if (!library) {
        loadLibrary(lib);
        // No future is handed out here: the caller has to ask again once LIBRARY_LOADED has been
        // sent.
        return nullptr;
    }
    auto factory = library->at(Value(res)).as<DisplayObjectFactory>();
    // Also logged when the resource exists but is not a factory, such as a text from decodeStr.
    if (!factory) Log::error("Tried to get unknown display object: " + lib + "." + res);
    return factory;
}

runtime::DisplayObjectPtr ResManager::getDisplayObject(const std::string& libname,
                                                       const std::optional<std::string>& resID) {
    auto factory = getDisplayObjectFactory(libname, resID);
    return factory ? factory->toDisplayObject() : nullptr;
}

runtime::BitmapDataPtr ResManager::getBitmapData(const std::string& libname, const std::optional<std::string>& resID) {
    auto factory = getDisplayObjectFactory(libname, resID);
    if (!factory || factory->Type != DisplayObjectFactory::BITMAPDATA) return nullptr;
    auto display = factory->Data.as<DisplayValue>();
    return display ? display->Bitmap : nullptr;
}

void ResManager::listLibraryContents(const std::string& libname) {
    const std::string name = lower(libname);
    // Reads Libraries directly, so listing does not start a load.
    DictPtr library = Libraries->at(Value(name)).asDict();
    Log::info(library ? library->toString() : "Unknown library " + name);
}

void ResManager::addEventListener(const std::string& type, const runtime::EventListenerPtr& listener, bool useCapture,
                                  int priority, bool useWeakReference) {
    dispatcher().addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void ResManager::removeEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                                     bool useCapture) {
    dispatcher().removeEventListener(type, listener, useCapture);
}

}  // namespace qob
