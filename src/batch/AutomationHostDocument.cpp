/*
 * Adapts the host's document automation to the engine's HostDocument: Open, then GetScript, then
 * any number of Call, then Close. Call works only on the script object that GetScript stored. Open
 * and Close both drop that object, so a new document never reaches the previous one's script.
 */
#include "batch/AutomationHostDocument.h"

#include <type_traits>

#include "batch/BatchError.h"
#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::batch {

// The engine's arguments reach the host as they are.
static_assert(std::is_same_v<ScriptArgument, host::ScriptArgument>);

void AutomationHostDocument::Open(const std::filesystem::path& path) {
    script_ = nullptr;
    if (document_.Open(path) != -1) throw BatchError(Zarvena::win::ERROR_OPEN_FAILED, document_.lastError());
}

void AutomationHostDocument::GetScript() {
    script_ = document_.GetJSObject();
    if (script_ == nullptr) throw BatchError(Zarvena::win::ERROR_OBJECT_NOT_FOUND, "the document has no script object");
}

ScriptResult AutomationHostDocument::Call(const std::string& name, const std::vector<ScriptArgument>& arguments) {
    if (script_ == nullptr) throw BatchError(Zarvena::win::E_UNEXPECTED, "no script object");
    if (!script_->hasFunction(name)) throw MissingScriptFunction(name);
    host::ScriptValue value;
    try {
        value = script_->call(name, arguments);
    } catch (const host::HostError& e) {
        // A name the object turns out not to know during the call is reported like one that
        // hasFunction refused. Any other host failure keeps its own code.
        if (e.code() == Zarvena::win::DISP_E_UNKNOWNNAME) throw MissingScriptFunction(name);
        throw BatchError(e.code(), e.what());
    }
    switch (value.kind) {
        case host::ScriptValue::Kind::Boolean:
            return ScriptResult::of(value.boolean);
        // A text answer carries the script's own error code along with its message.
        case host::ScriptValue::Kind::Text:
            return ScriptResult::message(value.text, value.errorCode);
        default:
            return ScriptResult::other();
    }
}

void AutomationHostDocument::Close() {
    script_ = nullptr;
    document_.Close();
}

}  // namespace zv::batch
