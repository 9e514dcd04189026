#include "app/application.h"
#include "mainwindow/mainwindow.h"

int main(int argc, char *argv[])
{
    vvs::Application app(argc, argv);
    vvs::MainWindow window;
    window.show();
    return app.exec();
}
