#pragma once

class QWidget;

namespace vvs {

// The modal welcome: three steps to a finished video, and whether to show
// it again at the next start ("ui/showWelcome").
void welcomeDialog(QWidget *parent, bool firstRun);

} // namespace vvs
