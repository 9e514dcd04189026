#pragma once

#include <QApplication>

namespace vvs {

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;
};

} // namespace vvs
