#pragma once

#include "core/api/reading.h"
#include "core/common/coreerror.h"
#include "core/common/result.h"

#include <string>

namespace tarnvel::api {

// One element of a list's "rows": an object, or a string holding the JSON text of one (the
// element's text is parsed again, as the list itself is). `where` names the list for errors.
inline Result<read::Json> listRow(const read::Json& element, const std::string& where = "rows")
{
    if (element.is_object())
        return element;
    if (element.is_string())
        return read::object(element.get_ref<const std::string&>());
    return makeError(CoreError::BadRow, "list element is not an object", where);
}

} // namespace tarnvel::api
