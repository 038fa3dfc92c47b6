// The registered resource tables, dialog lookup and the shared icons made from XPM pictures.
#include "QarnResources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "detail/QarnIcon.h"

namespace {

// Resource tables are listed by address while their registration objects live, and dialogs and
// icons are looked up by id across that list. An icon is converted from its XPM picture on first
// request and then kept in a map, which owns it; callers get a plain pointer.
std::vector<const QarnResourceTable*>& Tables()
{
    // Built on first use, so a registration constructed during static initialisation finds it
    // ready, and a static one can still reach it in its destructor.
    static std::vector<const QarnResourceTable*> s_stTables;
    return s_stTables;
}

// Icons are made once per picture and live until the program ends, as shared icons do.
std::map<const char* const*, std::unique_ptr<QarnIconData>>& Icons()
{
    static std::map<const char* const*, std::unique_ptr<QarnIconData>> s_stIcons;
    return s_stIcons;
}

}  // namespace

QarnResourceRegistration::QarnResourceRegistration(const QarnResourceTable& table)
    : m_pTable(&table)
{
    Tables().push_back(m_pTable);
}

QarnResourceRegistration::~QarnResourceRegistration()
{
    std::vector<const QarnResourceTable*>& stTables = Tables();
    stTables.erase(std::remove(stTables.begin(), stTables.end(), m_pTable), stTables.end());
}

const QarnDialogResource* QarnFindDialogResource(UINT nId)
{
    const std::vector<const QarnResourceTable*>& stTables = Tables();
    // Newest registration first: a later table overrides an earlier one that uses the same id.
    for (auto it = stTables.rbegin(); it != stTables.rend(); ++it) {
        for (std::size_t i = 0; i < (*it)->nDialogs; ++i) {
            if ((*it)->pDialogs[i].nId == nId) {
                return &(*it)->pDialogs[i];
            }
        }
    }
    return nullptr;
}

HICON QarnLoadIconResource(UINT nId)
{
    const std::vector<const QarnResourceTable*>& stTables = Tables();
    for (auto it = stTables.rbegin(); it != stTables.rend(); ++it) {
        for (std::size_t i = 0; i < (*it)->nIcons; ++i) {
            const QarnIconResource& icon = (*it)->pIcons[i];
            if (icon.nId != nId || icon.ppXpm == nullptr) {
                continue;
            }
            // Keyed by the picture's address, so two ids with one picture share a handle. A failed
            // conversion leaves the slot empty, and the next request tries again.
            std::unique_ptr<QarnIconData>& pData = Icons()[icon.ppXpm];
            if (!pData) {
                QImage image(icon.ppXpm);
                if (image.isNull()) {
                    // The search ends here; older tables with this id are not tried.
                    return nullptr;
                }
                pData = std::make_unique<QarnIconData>();
                pData->image = image.convertToFormat(QImage::Format_ARGB32);
            }
            return pData.get();
        }
    }
    return nullptr;
}

int QarnGetIconWidth(HICON hIcon) { return hIcon != nullptr ? hIcon->image.width() : 0; }

int QarnGetIconHeight(HICON hIcon) { return hIcon != nullptr ? hIcon->image.height() : 0; }
