// The grid's utility unit: the short condition a user types into a column's filter (its text
// read into a condition, the conditions of all columns written back as one dataset filter), and
// the registry of dataset features through which a dataset class takes over filtering, sorting
// and moving records for the grid.
#pragma once

#include "components/memtable/MemTableDataEh.h"
#include "platform/db/DB.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomDBGridEh;
class TColumnEh;

// ============================================================================================
// The filter grammar
// ============================================================================================

enum TSTOperandTypeEh { botNon, botString, botNumber, botDateTime, botBoolean };
DOV_ENUM_INFO(TSTOperandTypeEh, botNon, botString, botNumber, botDateTime, botBoolean)

// foValue marks a bare operand while reading and is never stored; foEqualToNull and
// foNotEqualToNull exist only while a condition is written as filter text.
enum TSTFilterOperatorEh {
    foNon, foEqual, foNotEqual, foGreaterThan, foLessThan, foGreaterOrEqual, foLessOrEqual, foLike, foNotLike,
    foIn, foNotIn, foNull, foNotNull, foAND, foOR, foValue, foEqualToNull, foNotEqualToNull
};
DOV_ENUM_INFO(TSTFilterOperatorEh, foNon, foEqual, foNotEqual, foGreaterThan, foLessThan, foGreaterOrEqual,
              foLessOrEqual, foLike, foNotLike, foIn, foNotIn, foNull, foNotNull, foAND, foOR, foValue,
              foEqualToNull, foNotEqualToNull)

enum TSTFilterDefaultOperatorEh {
    fdoAuto, fdoEqual, fdoNotEqual, fdoGreaterThan, fdoLessThan, fdoGreaterOrEqual, fdoLessOrEqual, fdoLike,
    fdoNotLike, fdoIn, fdoNotIn, fdoBeginsWith, fdoDoesntBeginWith, fdoEndsWith, fdoDoesntEndWith, fdoContains,
    fdoDoesntContain
};
DOV_ENUM_INFO(TSTFilterDefaultOperatorEh, fdoAuto, fdoEqual, fdoNotEqual, fdoGreaterThan, fdoLessThan,
              fdoGreaterOrEqual, fdoLessOrEqual, fdoLike, fdoNotLike, fdoIn, fdoNotIn, fdoBeginsWith,
              fdoDoesntBeginWith, fdoEndsWith, fdoDoesntEndWith, fdoContains, fdoDoesntContain)

// The condition of one column filter: one or two comparisons joined by AND or OR. Operands
// are Null, one value, or a one-dimensional array (In lists). The owner sets ExpressionType
// before the text is read; the reader never changes it.
struct TSTFilterExpressionEh {
    TSTOperandTypeEh ExpressionType = botNon;
    TSTFilterOperatorEh Operator1 = foNon;
    Variant Operand1 = Variant::Null();
    TSTFilterOperatorEh Relation = foNon;
    TSTFilterOperatorEh Operator2 = foNon;
    Variant Operand2 = Variant::Null();
};

// "=", "<>", ..., "IS NULL", "AND", "OR"; empty for foNon and foValue.
QString STFilterOperatorSQLText(TSTFilterOperatorEh Op);
// How the filter row writes an operator back: "=", "~", "!In", "Null", ...
QString STFilterOperatorDisplayText(TSTFilterOperatorEh Op);
TSTFilterOperatorEh DefaultOperatorToSTFilterOperator(TSTFilterDefaultOperatorEh Op);
TSTOperandTypeEh FieldTypeToSTOperandType(TFieldType DataType);

// The field-name brackets of a filter text.
inline constexpr char16_t STFilterFieldNameOpenBracket = u'[';
inline constexpr char16_t STFilterFieldNameCloseBracket = u']';

// Keywords a user may type besides the English ones; an empty text is no keyword.
struct TSTFilterKeywordsEh {
    QString Not, And, Or, Like, In, Null;
};
const TSTFilterKeywordsEh& STFilterKeywords();

// Operators and operands to foNon and Null; ExpressionType stays.
void ClearSTFilterExpression(TSTFilterExpressionEh& Expression);

// An operand the column's type cannot take: the platform's conversion error, and the value.
class ESTFilterOperandErrorEh : public EVariantTypeCastError {
public:
    ESTFilterOperandErrorEh(const QString& Message, const QString& AValue)
        : EVariantTypeCastError(Message), Value(AValue) {}
    QString Value;
};

// Reads Text into the operators and operands of Expression (whose ExpressionType is set). A
// malformed text raises the general exception with the reason and the whole text; the caller
// then sees a partly filled expression. A text of no known form is taken as one Like
// condition on the whole text. True when a second condition was read.
bool ParseSTFilterExpressionText(const QString& Text, TSTFilterExpressionEh& Expression,
                                 TSTFilterDefaultOperatorEh DefaultOperator);

// Writes a date literal of a filter text; UserData is the grid's dataset.
using TSTFilterDateValueToStringEh = std::function<void(TObject* UserData, const Variant& Value, QString& Text)>;
// Writes one condition as filter text.
using TSTFilterExpressionToStringEh =
    void (*)(TSTFilterOperatorEh Operator, const Variant& Operand, const QString& FieldName, TDataSet* DataSet,
             const TSTFilterDateValueToStringEh& DateValueToString, bool LikeSupported, int NullSyntax,
             bool InSupported, QString& Result);

// The dataset filter of every column of Grid (hidden ones too), joined by AND; each condition
// begins with a space and the text ends with one. Empty without a dataset or a condition.
void BuildGridFilterString(TCustomDBGridEh* Grid, TSTFilterExpressionToStringEh ExpressionToString,
                           const TSTFilterDateValueToStringEh& DateValueToString, bool UseFieldOrigin,
                           bool LikeSupported, int NullSyntax, QString& Result);
// The filter text of one column ("" when it has no condition).
QString ColumnSTFilterToFilterString(TColumnEh* Column, TSTFilterExpressionToStringEh ExpressionToString,
                                     const TSTFilterDateValueToStringEh& DateValueToString, bool UseFieldOrigin,
                                     bool LikeSupported, int NullSyntax);
void DefaultSTFilterExpressionToString(TSTFilterOperatorEh Operator, const Variant& Operand,
                                       const QString& FieldName, TDataSet* DataSet,
                                       const TSTFilterDateValueToStringEh& DateValueToString, bool LikeSupported,
                                       int NullSyntax, bool InSupported, QString& Result);
// One value of a filter text: numbers in the regional form, dates through DateValueToString or
// as the regional date and time in quotes, anything else quoted with quotes doubled.
void STFilterValueToFilterLiteral(const Variant& Value, QString& Text,
                                  const TSTFilterDateValueToStringEh& DateValueToString = nullptr,
                                  TObject* UserData = nullptr);

// ============================================================================================
// Dataset features
// ============================================================================================

// The registry of dataset features (TDataSetFeaturesEh, RegisterDataSetFeaturesEh,
// LookupDataSetFeatures, LookupDataSetFeaturesForClass, ClassNameDistance) is the in-memory
// table's: its structure asks it too, from a layer under the grid.

// ============================================================================================
// Text search over a grid's data
// ============================================================================================

class TColumnsEhList;

// One comparison of cell texts with a searched text: anywhere in the cell, the whole cell, or
// its beginning; case aside after the per-character upper-case conversion; a no-break space is
// a space. An empty text is found nowhere in a cell, equals an empty cell and begins every cell.
class TTextMatcherEh {
public:
    TTextMatcherEh(const QString& Text, TLocateTextMatchingEh Matching, bool CaseInsensitive);
    bool Matches(QStringView Cell) const;

private:
    bool MatchesFolded(QStringView Cell) const;

    QString FText;
    TLocateTextMatchingEh FMatching;
    bool FCaseInsensitive;
    bool FTextHasSurrogates = false;
};

// The columns a search looks in: the field's column; else, inside a rectangle or columns
// selection, its readable columns; else all readable visible columns in display order; else
// the current column.
void SearchGridColumnsList(TCustomDBGridEh* Grid, const QString& FieldName, TLocateTextOptionsEh Options,
                           TColumnsEhList* Columns);

// Walks the grid's records and, in each, the columns to search until a cell's text (display
// text with ltoMatchFormatEh, else edit text) matches; wraps once. A hit's record stays current
// and its column becomes the current one (the search panel's found column while that is
// active); otherwise the grid is back where it was. TimeOut in milliseconds, 0 for none.
// False without an open, non-empty dataset the grid may read, or without columns to search.
bool SearchGridDataSetText(TCustomDBGridEh* AGrid, const QString& FieldName, const QString& Text,
                           TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                           TLocateTextMatchingEh Matching, unsigned TimeOut);
