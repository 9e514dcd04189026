#pragma once

#include <QApplication>

namespace vvs {

// "ui/language" as stored; when unset, "ja" on a Japanese system and "en"
// elsewhere. Every value but "en" means the Japanese interface.
QString storedLanguage();

// A data size ("1.5 MiB") in the words of the interface language, whatever
// the system's locale: Qt writes the unit names itself.
QString formattedDataSize(qint64 bytes);

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;
};

} // namespace vvs
