// Adding strings to a drop-down list, sorted when its template asked for CBS_SORT.
#pragma once

#include <QComboBox>
#include <QString>

// Name of the dynamic property that marks a sorted combo box.
inline constexpr const char* QARN_SORTED_PROPERTY = "qarnSorted";

// Inserts stText (in ascending order, ignoring case, after equal entries, when sorted;
// otherwise at the end) and returns its index. Adding never selects an entry.
int QarnComboAddString(QComboBox& combo, const QString& stText);
