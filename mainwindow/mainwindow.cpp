#include "mainwindow/mainwindow.h"

namespace vvs {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    resize(1440, 900);
}

MainWindow::~MainWindow() = default;

} // namespace vvs
