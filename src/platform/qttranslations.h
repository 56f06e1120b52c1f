#pragma once

class QCoreApplication;
class QTranslator;

namespace tarnvel::platform {

// Loads Qt's own Chinese translations (qtbase_zh_CN: file dialogs, standard buttons, the
// texts of Qt's widgets) whatever the system's language, so that the programs speak one
// language. Looked for in the program folder's "translations" folder first (a portable folder
// brings its own), then where Qt keeps its translations (Debian: qt6-translations-l10n). The
// translator belongs to `application`; nothing when none was found (Qt then speaks English).
QTranslator* installQtTranslations(QCoreApplication& application);

} // namespace tarnvel::platform
