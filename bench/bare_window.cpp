// The baseline of the start-up benchmark: a Qt Widgets process that shows one empty 900 x 640 window and reports
// its first frame the way the application does.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(11, 12, 20));
        if (!m_reported) {
            m_reported = true;
            std::printf("first-frame bare\n");
            std::fflush(stdout);
        }
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(900, 640);
    window.show();
    return QApplication::exec();
}
