#pragma once
// A combo box filled from and saved to a list file beside the settings (the dial history of
// the caller panel): the file's format is the settings layer's (LoadComboItemList).
#include <QString>

class QComboBox;

// Replaces the items with the file's lines; a file that cannot be read leaves them alone.
void LoadComboItems(QComboBox *combo, const QString &fileName);
void SaveComboItems(const QComboBox *combo, const QString &fileName);
