/*
 * Runs the one PDF host a process may hold. It loads plug-in modules, keeps the signature handlers
 * they register and the open documents, and queues events from any thread for the embedder's loop.
 * It also starts broker programs in protected mode and syncs saved files to disk. Host::current
 * reaches the living host through a file-scope pointer. The destructor undoes the constructor's
 * change to the read-only settings variable, and unloads plug-ins before documents are dropped and
 * running brokers are stopped.
 */
#include "host/Host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/HostError.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/PluginModule.h"
#include "host/plugins/TableSet.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

extern char** environ;

namespace zv::host {
namespace {

// Set by the constructor and cleared by the destructor. A constructor that throws skips the
// destructor, so a rejected second host leaves this pointing at the first.
Host* g_current = nullptr;

// Empty when dladdr cannot say, which makes the plug-in and broker folders relative.
std::filesystem::path ownLibraryFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownLibraryFolder), &info) != 0 && info.dli_fname != nullptr)
        return std::filesystem::absolute(info.dli_fname).parent_path();
    return {};
}

// Treats an empty value as unset.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

Host::Host(HostOptions options)
    : options_(std::move(options)), tables_(std::make_unique<TableSet>(options_)), menus_(options_.hasAboutMenu) {
    // Checked after the members are built, so a rejected host still creates and destroys its table
    // set.
    if (g_current != nullptr) throw std::logic_error("only one PDF host may live in a process at a time");
    if (options_.protectedMode) {
        // Uses getenv, not envValue, so a variable that is set but empty is later restored as
        // empty rather than removed.
        if (const char* old = std::getenv(kUserHiveReadOnlyVariable)) {
            hadHiveFlag_ = true;
            savedHiveFlag_ = old;
        }
        ::setenv(kUserHiveReadOnlyVariable, "1", 1);
    }
    g_current = this;
}

Host::~Host() {
    // Plug-ins go first: their unload may still call the host.
    for (auto& plugin : plugins_) plugin->unload();
    plugins_.clear();
    documents_.clear();
    (void)flushSaves();
    // WNOHANG returns 0 only for a broker that is still running; that broker gets SIGTERM and a
    // blocking wait, while one that has already exited is just reaped.
    for (int pid : brokers_) {
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (options_.protectedMode) {
        if (hadHiveFlag_)
            ::setenv(kUserHiveReadOnlyVariable, savedHiveFlag_.c_str(), 1);
        else
            ::unsetenv(kUserHiveReadOnlyVariable);
    }
    g_current = nullptr;
}

Host* Host::current() { return g_current; }

std::filesystem::path Host::pluginFolder() const {
    if (!options_.pluginFolder.empty()) return options_.pluginFolder;
    if (const char* dir = envValue("ZVPDF_PLUGIN_DIR")) return dir;
    return ownLibraryFolder() / "plug_ins";
}

void Host::loadPlugins() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing or unreadable folder gives no plug-ins, since the error code is ignored. Sorting
    // makes the load order the same on each run.
    for (const auto& entry : std::filesystem::directory_iterator(pluginFolder(), ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".so") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // The later phases cover only modules added by this call, and all of them import and register
    // before any is initialised.
    const std::size_t first = plugins_.size();
    for (const auto& file : files) {
        plugins_.push_back(std::make_unique<PluginModule>(file));
        plugins_.back()->setUp(options_, tables_->core());
    }
    for (std::size_t i = first; i < plugins_.size(); ++i) plugins_[i]->importAndRegister();
    for (std::size_t i = first; i < plugins_.size(); ++i) plugins_[i]->init();
}

std::vector<PluginStatus> Host::plugins() const {
    std::vector<PluginStatus> out;
    for (const auto& p : plugins_) out.push_back(p->status());
    return out;
}

void Host::alert(std::u16string title, std::u16string text, std::int32_t iconKind) {
    if (options_.echoAlerts)
        std::fprintf(stderr, "zvpdfhost: %s: %s\n", Zarvena::text::utf16ToUtf8(title).c_str(),
                     Zarvena::text::utf16ToUtf8(text).c_str());
    alerts_.push_back(Alert{std::move(title), std::move(text), iconKind});
}

bool Host::registerHandler(ZvExtension owner, ZvHandlerRecord* record) {
    // The same record pointer is refused a second time, but one owner may register several
    // records.
    if (record == nullptr || record->size != ZV_HANDLER_RECORD_SIZE) return false;
    for (const auto& [o, r] : handlers_)
        if (r == record) return false;
    handlers_.emplace_back(owner, record);
    return true;
}

bool Host::unregisterHandler(ZvHandlerRecord* record) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.second == record; });
    if (it == handlers_.end()) return false;
    handlers_.erase(it);
    return true;
}

std::string Host::handlerName(ZvHandlerRecord* record) const {
    if (record == nullptr || record->GetAtomProperty == nullptr) return {};
    // An atom with no text gives an empty name.
    const ZvAtom atom = record->GetAtomProperty(record->engine, "DigSigHandlerName");
    const char* text = atoms_.text(atom);
    return text ? text : std::string();
}

// An empty name matches the first registered handler.
ZvHandlerRecord* Host::handler(const std::string& name) const {
    for (const auto& [owner, record] : handlers_)
        if (name.empty() || handlerName(record) == name) return record;
    return nullptr;
}

PdfDocument* Host::openDocument(const std::filesystem::path& path) {
    documents_.push_back(PdfDocument::open(path));
    return documents_.back().get();
}

void Host::closeDocument(PdfDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it != documents_.end()) documents_.erase(it);
}

PdfDocument* Host::activeDocument() const { return documents_.empty() ? nullptr : documents_.back().get(); }

bool Host::isOpen(const ZvDoc* document) const {
    return std::any_of(documents_.begin(), documents_.end(),
                       [&](const auto& d) { return static_cast<const ZvDoc*>(d.get()) == document; });
}

std::filesystem::path Host::brokerProgram(const std::u16string& fileName) const {
    std::string name = Zarvena::text::utf16ToUtf8(fileName);
    // Only a bare file name: the plug-in names a program of the
    // installation, never a path of its choosing.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
    // A name such as zvpdfbroker.exe finds the program zvpdfbroker.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    std::vector<std::filesystem::path> folders;
    // Without the option, bin under the library folder's parent and then bin under its grandparent
    // are tried; the first executable candidate wins.
    if (!options_.brokerFolder.empty()) {
        folders.push_back(options_.brokerFolder);
    } else {
        const auto lib = ownLibraryFolder();
        folders.push_back(lib.parent_path() / "bin");
        folders.push_back(lib.parent_path().parent_path() / "bin");
    }
    for (const auto& folder : folders) {
        const auto candidate = folder / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool Host::canStartBroker() const { return options_.protectedMode && !brokerProgram(u"zvpdfbroker").empty(); }

int Host::startBroker(const std::u16string& fileName, std::u16string& channel) {
    if (!options_.protectedMode) return -1;
    const std::filesystem::path program = brokerProgram(fileName);
    if (program.empty()) return -1;
    // A fresh random part on each call keeps the channel names of different brokers apart.
    std::uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random) return -1;
    char name[64];
    std::snprintf(name, sizeof name, "zvpdf-%d-%08x", static_cast<int>(::getpid()), random);
    const std::string ipc = std::string("--ipc=") + name;
    const std::string proc = "--proc=" + std::to_string(::getpid());
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(ipc.c_str()),
                            const_cast<char*>(proc.c_str()), nullptr};
    // The broker runs outside the sandbox: it may write the settings.
    std::vector<char*> envp;
    // Drops only an entry of the form NAME=value for exactly that variable, so a variable whose
    // name merely starts the same way is kept.
    const std::size_t flagLength = std::strlen(kUserHiveReadOnlyVariable);
    for (char** e = environ; *e != nullptr; ++e)
        if (!(std::strncmp(*e, kUserHiveReadOnlyVariable, flagLength) == 0 && (*e)[flagLength] == '='))
            envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    // Recorded before pidfd_open, so the destructor still reaps a broker that is sent SIGTERM
    // below.
    brokers_.push_back(pid);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        ::kill(pid, SIGTERM);
        return -1;
    }
    channel = Zarvena::text::utf8ToUtf16(name);
    // The caller gets a descriptor to watch the broker. Every failure returns -1 and leaves
    // channel untouched.
    return pidfd;
}

void Host::postEvent(std::function<void()> event) {
    std::lock_guard lock(eventsMutex_);
    events_.push_back(std::move(event));
}

std::size_t Host::processEvents() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(eventsMutex_);
        // Events run after the lock is released, so one may post more; those wait for the next
        // call. The count returned covers only this round's events.
        due.swap(events_);
    }
    ++eventRounds_;
    for (auto& event : due) event();
    // Not again from within itself: the embedder's loop may run host work
    // that waits for a worker too.
    if (idle_ && !inIdle_) {
        inIdle_ = true;
        try {
            idle_();
        } catch (...) {
            inIdle_ = false;
            throw;
        }
        inIdle_ = false;
    }
    return due.size();
}

std::string Host::extendedVersionText() const {
    // The release track leads the extended version number; the rest is a
    // build number of our choosing.
    const std::string track = std::to_string(options_.track);
    // Track 5 gives 500100000 and track 42 gives 4200100000, both below 2^32. Track 50 would give
    // 5000100000, which is too large, so the text is just "50".
    std::string text = track + "00100000";
    if (text.size() > 10 || std::stoull(text) > 0xFFFFFFFFull) text = track;
    return text;
}

void Host::noteUnflushedSave(const std::filesystem::path& folder) {
    // Each folder is kept once, however many saves land in it.
    for (const auto& known : unflushedFolders_)
        if (known == folder) return;
    unflushedFolders_.push_back(folder);
}

std::uint32_t Host::flushSaves() {
    std::uint32_t first = 0;
    for (const auto& folder : unflushedFolders_) {
        // One syncfs covers every file saved on that file system, the
        // renames in the folder included.
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
        // errno is read before close, which may change it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        // Returns the first failure's errno as a Win32 code; 0 means every folder synced. The list
        // is emptied either way. An empty folder path means the working directory.
        if (!flushed && first == 0) first = Zarvena::win::errnoToWin32(err);
    }
    unflushedFolders_.clear();
    return first;
}

}  // namespace zv::host
