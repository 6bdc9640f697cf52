// Compiled against one layer without windows: that layer has no widgets to reach, so this must
// not compile. The test that builds it fails when it does.
#include <QString>
#include <QWidget>

int main()
{
    QWidget window;
    window.setWindowTitle(QString());
    return 0;
}
