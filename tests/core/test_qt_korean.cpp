// Qt's own buttons and dialogs speak Korean once the programs install Qt's translations:
// the message box's Yes/No, the standard OK/Cancel, and the file dialog's buttons.
#include "core/platform/QtTranslations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

bool HasHangul(const QString &text)
{
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    return hangul.match(text).hasMatch();
}

TEST(QtKorean, StandardButtonsAndDialogsAreInKorean)
{
    ASSERT_TRUE(platform::InstallQtKoreanTranslations(*qApp)) << "qt6-translations-l10n is not installed";

    QMessageBox box(QMessageBox::Question, QStringLiteral("x"), QStringLiteral("x"), QMessageBox::Yes | QMessageBox::No);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const struct
    {
        const char *what;
        QString text;
    } cases[] = {
        {"message box Yes", box.button(QMessageBox::Yes)->text()},
        {"message box No", box.button(QMessageBox::No)->text()},
        {"OK", buttons.button(QDialogButtonBox::Ok)->text()},
        {"Cancel", buttons.button(QDialogButtonBox::Cancel)->text()},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(HasHangul(c.text)) << c.what << ": " << c.text.toStdString();
    // The program's questions name their buttons in brackets ("[예]", "[아니요]") as the buttons read.
    QString no = box.button(QMessageBox::No)->text();
    no.remove(QRegularExpression(QStringLiteral("\\(&?N\\)|&")));
    EXPECT_EQ(no.trimmed(), QString::fromUtf8("아니요"));

    // Qt's own file dialog (the one used where the desktop offers none).
    QFileDialog files(nullptr, QStringLiteral("x"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *box2 = files.findChild<QDialogButtonBox *>();
    ASSERT_TRUE(box2);
    for (QAbstractButton *b : box2->buttons())
        EXPECT_TRUE(HasHangul(b->text())) << b->text().toStdString();
}

} // namespace
