/*
 * Builds the password protector before the settings file, which is constructed with it.
 */
#include "app/filesettingsstore.h"

namespace tarnvel::app {

FileSettingsStore::FileSettingsStore(const QString& programFolder, const QString& keyFile)
    : m_protector(keyFile)
    , m_file(platform::SettingsFile::pathIn(programFolder), m_protector)
{
}

} // namespace tarnvel::app
