/*
 * Tries two folders in turn with a single translator and returns it as soon as it has both loaded
 * and been installed.
 */
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarnvel::platform {

QTranslator* installQtTranslations(QCoreApplication& application)
{
    const QStringList folders { QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) };
    auto* translator = new QTranslator(&application);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) && QCoreApplication::installTranslator(translator))
            return translator;
    }
    // Neither folder worked: deleted now, since its parent would otherwise keep it until the
    // application ends.
    delete translator;
    return nullptr;
}

} // namespace tarnvel::platform
