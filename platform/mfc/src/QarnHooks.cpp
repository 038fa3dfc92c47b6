// Storage of the test hooks: message boxes taken by a function (and the last box's detail),
// code run inside modal loops.
#include "detail/QarnHooks.h"

#include <string>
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
std::string& MessageBoxDetail()
{
    static std::string s_stDetail;
    return s_stDetail;
}
std::string& MessageBoxButton()
{
    static std::string s_stButton;
    return s_stButton;
}
}  // namespace

void QarnSetMessageBoxHook(QarnMessageBoxHook hook) { MessageBoxHook() = std::move(hook); }

void QarnSetModalHook(QarnModalHook hook) { ModalHook() = std::move(hook); }

const QarnMessageBoxHook& QarnGetMessageBoxHook() { return MessageBoxHook(); }

const QarnModalHook& QarnGetModalHook() { return ModalHook(); }

void QarnRecordMessageBoxDetail(const char* pcDetail) { MessageBoxDetail() = pcDetail; }

const char* QarnLastMessageBoxDetail() { return MessageBoxDetail().c_str(); }

void QarnRecordMessageBoxButton(const char* pcButton) { MessageBoxButton() = pcButton; }

const char* QarnLastMessageBoxButton() { return MessageBoxButton().c_str(); }
