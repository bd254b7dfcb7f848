#include "JobErrors.h"

#include "platform/ado/SqlEngine.h"

QString CurrentErrorText()
{
    if (!std::current_exception())
        return QString();
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

namespace {

bool Refusal(int NativeError)
{
    switch (NativeError) {
    case 2627: case 2601:   // duplicate key
    case 515:               // NULL into a NOT NULL column
    case 547:               // a check or foreign key constraint
    case 8152:              // text too long for its column
    case 8115: case 220:    // a number out of its column's range
        return true;
    default:
        return false;
    }
}

bool RowRefusedBy(const std::exception_ptr& Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const ESqlError& e) {
        return Refusal(e.NativeError);
    } catch (const std::nested_exception& e) {
        return e.nested_ptr() && RowRefusedBy(e.nested_ptr());
    } catch (...) {
        return false;
    }
}

}  // namespace

bool RowRefused()
{
    const std::exception_ptr error = std::current_exception();
    return error && RowRefusedBy(error);
}
