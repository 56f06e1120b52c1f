#pragma once

#include "core/common/result.h"

#include <QString>
#include <QStringList>

namespace tarnvel::platform {

// Where a package installed under the executable's prefix keeps what it ships. A portable
// folder has neither; the places are looked at, never created.
struct SystemPlaces {
    QString sharedFolder; // <prefix>/share/telvarix: the shipped templates, their manifest, the default deployment file
    QString configFolder; // the administrator's telvarix.deploy.ini (/etc/telvarix for /usr)
};

// The program folder: where the settings, the print journal and history and the templates live.
struct ProgramFolder {
    QString path;             // ending with "/"
    QString executableFolder; // ending with "/"
    // A package owns the executables: the program folder is the user's data folder, and the
    // system's software updates, not the online upgrade, bring new versions.
    bool installed = false;
    SystemPlaces system;
};

// The places of a package for an executable in `executableFolder` (<prefix>/bin).
SystemPlaces systemPlaces(const QString& executableFolder);

// The user's own data folder of the service (~/.local/share/telvarix, XDG_DATA_HOME respected).
QString userDataFolder();

// The executable's folder, as a portable program folder keeps everything beside the executable;
// the user's data folder instead when the executable's folder cannot be written or is the bin
// folder of an installed package (its shared folder holds the shipped templates' manifest) — the
// second so that root, who can write /usr/bin, keeps its files in its own data folder too.
ProgramFolder locateProgramFolder(const QString& executableFolder, const SystemPlaces& system, const QString& dataFolder);
ProgramFolder locateProgramFolder(const QString& executableFolder);

// The deployment file to read: the program folder's own when it has one, else the administrator's
// in the configuration folder, else the package's shipped default, else the one beside the
// executable. Without any of them, the program folder's (so that the error names it).
QString deployFilePath(const ProgramFolder& folder);

// What providing the shipped templates did, by file name.
struct TemplateCopy {
    QStringList copied; // new, or replacing an earlier shipped version
    QStringList kept;   // changed by the operator: never overwritten
};

// Copies the shipped templates (prt_*.fr5, prth_*.fr5 of `sourceFolder`) into `folder` by the
// build's rule: a template is copied when the folder has none of that name or has a version
// listed in the source's shipped-templates.txt ("<sha256>  <name>" lines); one that differs from
// every shipped version was changed in the designer and is kept. Each copy is written whole and
// renamed into place. Creates `folder`.
Result<TemplateCopy> provideShippedTemplates(const QString& sourceFolder, const QString& folder);

// Makes an installed program's folder ready at every start: creates it and provides the templates
// from the shared folder. Nothing to do for a portable folder.
Result<TemplateCopy> prepareProgramFolder(const ProgramFolder& folder);

} // namespace tarnvel::platform
