#include "app/application.h"

namespace vvs {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("DizuVadad Studio"));
    setApplicationVersion(QStringLiteral("1.4.1"));
    setOrganizationName(QStringLiteral("DizuVadad"));
}

Application::~Application() = default;

} // namespace vvs
