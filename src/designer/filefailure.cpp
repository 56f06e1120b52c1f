/*
 * Turns a failed write into text for the user: a full disk gets its own Chinese sentence naming
 * error.where, any other error goes through errorWords, and the save message wraps either result.
 */
#include "designer/filefailure.h"

#include "core/common/coreerror.h"
#include "core/print/reportoutput.h"
#include "engine/common/errorwords.h"

namespace tarnvel::designer {

QString fileFailureCause(const Error& error)
{
    if (error.code == CoreError::DiskFull)
        return QStringLiteral("磁盘空间不足（%1）").arg(QString::fromStdString(error.where));
    return QString::fromStdString(engine::errorWords(error));
}

QString saveFailedText(const Error& error)
{
    return QStringLiteral("保存失败：%1\n原来的模板没有改动。").arg(fileFailureCause(error));
}

} // namespace tarnvel::designer
