#pragma once

#include <QApplication>

namespace vvs {

// "ui/language" as stored; when unset, "ja" on a Japanese system and "en"
// elsewhere. Every value but "en" means the Japanese interface.
QString storedLanguage();

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;
};

} // namespace vvs
