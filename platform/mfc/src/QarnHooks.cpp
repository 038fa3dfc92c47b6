// Storage of the test hooks: message boxes taken by a function, code run inside modal loops.
#include "detail/QarnHooks.h"

#include <utility>

namespace {
QarnMessageBoxHook& MessageBoxHook()
{
    static QarnMessageBoxHook s_hook;
    return s_hook;
}
QarnModalHook& ModalHook()
{
    static QarnModalHook s_hook;
    return s_hook;
}
}  // namespace

void QarnSetMessageBoxHook(QarnMessageBoxHook hook) { MessageBoxHook() = std::move(hook); }

void QarnSetModalHook(QarnModalHook hook) { ModalHook() = std::move(hook); }

const QarnMessageBoxHook& QarnGetMessageBoxHook() { return MessageBoxHook(); }

const QarnModalHook& QarnGetModalHook() { return ModalHook(); }
