#include "standin/objects_win.h"

namespace standin {

// Both lists live until the process is gone: the end-of-process report runs after static destructors may
// have.
std::vector<LiveObject*>& liveObjects() {
    static auto* list = new std::vector<LiveObject*>;
    return *list;
}

std::vector<HeldHandler>& heldHandlers() {
    static auto* list = new std::vector<HeldHandler>;
    return *list;
}

namespace {

void traceHolding() {
    for (const LiveObject* object : liveObjects())
        traceLine(std::string("alive ") + object->name + " refs=" + std::to_string(object->refs));
    for (const HeldHandler& held : heldHandlers()) {
        // The program's own count: one AddRef/Release pair leaves it as it was.
        held.object->AddRef();
        ULONG refs = held.object->Release();
        traceLine(std::string("held ") + held.name + " refs=" + std::to_string(refs));
    }
}

} // namespace

void traceEndOfProcess() {
    traceLine("end");
    traceHolding();
}

void traceReport() {
    traceLine("report");
    traceHolding();
}

} // namespace standin
