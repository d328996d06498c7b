#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tandril"));
    window.resize(900, 640);
    window.show();
    return QApplication::exec();
}
