/*
 * Translates a statement of the engine's SQL dialect into SQLite SQL, with its kind and its first
 * table, and splits a translated single-table SELECT into its parts. Both start from tokenize(),
 * which cuts the text into typed tokens. translate() rewrites tokens in place: it resolves table
 * names through the caller's resolver, turns double-quoted texts into literals or quoted names,
 * and renames indexes after their tables. Its SQL is the tokens' texts joined again, with casts to
 * Date or Integer replaced by the engine's checking functions. parseSimpleSelect() reads the
 * tokens by position and sets ok only when the statement fits its narrow form.
 */
#include "sqldialect.h"

#include "catalogue.h"
#include "engineerrors.h"
#include "sqlite_p.h"

#include <QList>

namespace db::sql {

namespace {

// The output SQL is the concatenation of the token texts. A token is therefore rewritten by
// changing its text, and dropped by clearing it.
struct Token {
    enum Kind { Space, Word, Number, SingleQuoted, DoubleQuoted, Param, Punct };
    Kind kind;
    QString text;
    bool isWord(const char *word) const
    {
        return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};

// Any code unit from 0x80 on counts, so a name written in Japanese or another non-ASCII script
// reads as one word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80; }

// Each single quote is doubled: it's becomes 'it''s'.
QString literal(const QString &content)
{
    QString escaped = content;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Joining the texts of the tokens rebuilds the statement, with two exceptions: a double-quoted
// token holds only its content, and a single-quoted one is re-escaped.
QList<Token> tokenize(const QString &text)
{
    QList<Token> tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        const int start = i;
        if (c.isSpace()) {
            while (i < n && text.at(i).isSpace())
                ++i;
            tokens.append({Token::Space, text.mid(start, i - start)});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            QString content;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == c) {
                    // A doubled quote stands for one quote character and does not close the
                    // string: 'a''b' gives the content a'b.
                    if (i + 1 < n && text.at(i + 1) == c) {
                        content += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                content += text.at(i++);
            }
            // Reaching the end of the text without a closing quote throws.
            if (!closed)
                throw SqlError(QStringLiteral("SQL 文の引用符が閉じていません: %1").arg(text));
            // A double-quoted string keeps only its content, which translate() later turns into a
            // name or a text.
            if (c == QLatin1Char('"'))
                tokens.append({Token::DoubleQuoted, content});
            else
                tokens.append({Token::SingleQuoted, literal(content)});
        } else if (c == QLatin1Char(':') && i + 1 < n && isWordChar(text.at(i + 1))) {
            // A ':' followed by a word character starts a parameter, kept whole as ':name'. A lone
            // ':' becomes punctuation.
            ++i;
            while (i < n && isWordChar(text.at(i)))
                ++i;
            tokens.append({Token::Param, text.mid(start, i - start)});
        } else if (c.isDigit()) {
            // Digits and dots run together, so 3.14 is one number. A name starting with a digit,
            // such as 2ND, splits into the number 2 and the word ND.
            while (i < n && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.')))
                ++i;
            tokens.append({Token::Number, text.mid(start, i - start)});
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(text.at(i)))
                ++i;
            tokens.append({Token::Word, text.mid(start, i - start)});
        } else if (c == QLatin1Char('[')) {
            // [FIELD] names a column, as in the engine's filter and SQL syntax.
            const int close = text.indexOf(QLatin1Char(']'), i);
            // An unclosed '[' throws.
            if (close < 0)
                throw SqlError(QStringLiteral("SQL 文の [ が閉じていません: %1").arg(text));
            tokens.append({Token::DoubleQuoted, text.mid(i + 1, close - i - 1)});
            // The token ends as a word holding the quoted identifier. Because it starts with '"',
            // translate() leaves it unresolved.
            tokens.last().kind = Token::Word;
            tokens.last().text = detail::quoteIdentifier(text.mid(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // Two-character operators such as <=, <>, != and || are kept together: a<>b gives a,
            // <> and b.
            if ((c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!') || c == QLatin1Char('|'))
                && i + 1 < n && (text.at(i + 1) == QLatin1Char('=') || text.at(i + 1) == QLatin1Char('>')
                                 || text.at(i + 1) == QLatin1Char('|')))
                i += 2;
            else
                ++i;
            tokens.append({Token::Punct, text.mid(start, i - start)});
        }
    }
    return tokens;
}

// Returns the first non-space token at or after `from`, or -1.
int nextSignificant(const QList<Token> &tokens, int from)
{
    for (int i = from; i < tokens.size(); ++i) {
        if (tokens.at(i).kind != Token::Space)
            return i;
    }
    return -1;
}

// Returns the last non-space token before `before`, or -1.
int previousSignificant(const QList<Token> &tokens, int before)
{
    for (int i = before - 1; i >= 0; --i) {
        if (tokens.at(i).kind != Token::Space)
            return i;
    }
    return -1;
}

QString unquoted(const Token &token)
{
    if (token.kind == Token::DoubleQuoted)
        return token.text;
    // A word starting with '"' has its outer quotes stripped and its doubled quotes undone.
    if (token.kind == Token::Word && token.text.startsWith(QLatin1Char('"')))
        return token.text.mid(1, token.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return token.text;
}

QString joinTokens(const QList<Token> &tokens, int from, int to)
{
    QString text;
    for (int i = from; i < to; ++i)
        text += tokens.at(i).text;
    return text;
}

// Rewrites cast(x as Date) and cast(x as Integer) into the engine's checking functions.
QString rewriteCasts(const QList<Token> &tokens, int from, int to)
{
    QString out;
    for (int i = from; i < to; ++i) {
        const Token &token = tokens.at(i);
        // Only a CAST followed by '(' is considered.
        if (token.isWord("CAST")) {
            const int open = nextSignificant(tokens, i + 1);
            if (open >= 0 && open < to && tokens.at(open).text == QLatin1String("(")) {
                int depth = 0;
                int close = -1;
                int asAt = -1;
                // depth counts parentheses from the opening one, and the matching ')' is where it
                // returns to zero. Only an AS at depth 1 separates the expression from the type,
                // so an AS inside a nested call does not count.
                for (int j = open; j < to; ++j) {
                    const QString &t = tokens.at(j).text;
                    if (tokens.at(j).kind == Token::Punct && t == QLatin1String("("))
                        ++depth;
                    else if (tokens.at(j).kind == Token::Punct && t == QLatin1String(")")) {
                        if (--depth == 0) {
                            close = j;
                            break;
                        }
                    } else if (depth == 1 && tokens.at(j).isWord("AS"))
                        asAt = j;
                }
                if (close > 0 && asAt > 0) {
                    // The type is the text between AS and ')', trimmed and upper-cased: cast(d as
                    // date) gives DATE.
                    const QString type = joinTokens(tokens, asAt + 1, close).trimmed().toUpper();
                    QString function;
                    if (type == QLatin1String("DATE"))
                        function = QStringLiteral("bike_date");
                    else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")
                             || type == QLatin1String("SMALLINT"))
                        function = QStringLiteral("bike_integer");
                    // The expression is rewritten in turn, so CAST(CAST(s AS Date) AS Integer)
                    // becomes bike_integer(bike_date(s)). With any other type the CAST word is
                    // copied, and the loop goes on token by token, still rewriting casts inside
                    // it.
                    if (!function.isEmpty()) {
                        out += function + QLatin1Char('(') + rewriteCasts(tokens, open + 1, asAt).trimmed()
                               + QLatin1Char(')');
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += token.text;
    }
    return out;
}

bool isClauseWord(const Token &t)
{
    // These words end a FROM list in translate(). JOIN is listed but is excluded there, so it does
    // not end the list.
    static const char *const words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "ON", "SET", "VALUES",
                                        "LEFT", "RIGHT", "INNER", "OUTER", "JOIN", "CROSS", "SELECT", "LIMIT"};
    for (const char *w : words) {
        if (t.isWord(w))
            return true;
    }
    return false;
}

} // namespace

// For example, the table KOKYAKU and the index byName give KOKYAKU.byName.
QString indexSqlName(const QString &table, const QString &indexName)
{
    return table + QLatin1Char('.') + indexName;
}

Translation translate(const QString &statement, const TableResolver &resolveTable)
{
    QList<Token> tokens = tokenize(statement);
    Translation result;

    const int first = nextSignificant(tokens, 0);
    auto firstIs = [&](const char *w) { return first >= 0 && tokens.at(first).isWord(w); };
    // The kind is decided by the first significant word alone. Any other statement keeps the kind
    // that `result` starts with.
    if (firstIs("SELECT"))
        result.kind = StatementKind::Select;
    else if (firstIs("UPDATE"))
        result.kind = StatementKind::Update;
    else if (firstIs("INSERT"))
        result.kind = StatementKind::Insert;
    else if (firstIs("DELETE"))
        result.kind = StatementKind::Delete;
    else if (firstIs("CREATE")) {
        const int second = nextSignificant(tokens, first + 1);
        const int third = second >= 0 ? nextSignificant(tokens, second + 1) : -1;
        // This matches CREATE INDEX or CREATE UNIQUE INDEX.
        if ((second >= 0 && tokens.at(second).isWord("INDEX"))
            || (third >= 0 && tokens.at(second).isWord("UNIQUE") && tokens.at(third).isWord("INDEX")))
            result.kind = StatementKind::CreateIndex;
    } else if (firstIs("DROP")) {
        const int second = nextSignificant(tokens, first + 1);
        if (second >= 0 && tokens.at(second).isWord("INDEX"))
            result.kind = StatementKind::DropIndex;
    }

    // The resolver is asked first. If it knows no such table, the name is still normalised as a
    // table's name when it is forced or ends in .db (any case); otherwise the result is empty.
    auto resolve = [&](const QString &name, bool forceTable) -> QString {
        QString resolved = resolveTable ? resolveTable(name) : QString();
        if (resolved.isEmpty() && (forceTable || name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)))
            resolved = normaliseTableName(name);
        return resolved;
    };
    // Only the first table met is recorded.
    auto noteTable = [&](const QString &name) {
        if (result.table.isEmpty())
            result.table = name;
    };

    // inFrom runs from FROM to the next clause word other than JOIN, so a comma inside it
    // introduces another table.
    bool inFrom = false;
    for (int i = 0; i < tokens.size(); ++i) {
        Token &token = tokens[i];
        if (token.kind == Token::Space || token.kind == Token::Param || token.kind == Token::Number
            || token.kind == Token::SingleQuoted)
            continue;
        const int prevIndex = previousSignificant(tokens, i);
        const Token *prev = prevIndex >= 0 ? &tokens.at(prevIndex) : nullptr;
        // A name is a table after FROM, JOIN, INTO or TABLE, after the leading UPDATE, after a
        // comma inside a FROM list, or after ON in CREATE INDEX.
        const bool tableContext = prev
                                  && (prev->isWord("FROM") || prev->isWord("JOIN") || prev->isWord("INTO")
                                      || prev->isWord("TABLE") || (prevIndex == first && prev->isWord("UPDATE"))
                                      || (inFrom && prev->kind == Token::Punct && prev->text == QLatin1String(","))
                                      || (result.kind == StatementKind::CreateIndex && prev->isWord("ON")));
        if (token.kind == Token::Word) {
            if (token.isWord("FROM"))
                inFrom = true;
            else if (isClauseWord(token) && !token.isWord("JOIN"))
                inFrom = false;
            if (tableContext && !token.text.startsWith(QLatin1Char('"'))) {
                QString name = token.text;
                // An unquoted file name: KOKYAKU.DB
                const int dot = nextSignificant(tokens, i + 1);
                // The dot and DB must follow with no space between. Their texts are cleared so
                // that the merged name replaces all three tokens in the SQL.
                if (dot == i + 1 && tokens.at(dot).text == QLatin1String(".") && dot + 1 < tokens.size()
                    && tokens.at(dot + 1).isWord("DB")) {
                    name += QLatin1String(".DB");
                    tokens[dot].text.clear();
                    tokens[dot + 1].text.clear();
                }
                const QString resolved = resolve(name, name.endsWith(QLatin1String(".DB")));
                // An unresolved name keeps its text in the SQL, but is still recorded,
                // upper-cased, as the table.
                if (!resolved.isEmpty()) {
                    token.text = detail::quoteIdentifier(resolved);
                    noteTable(resolved);
                } else {
                    noteTable(name.toUpper());
                }
            }
            continue;
        }
        if (token.kind == Token::DoubleQuoted) {
            // After a dot, a double-quoted token is a column of the qualifier: it is quoted as an
            // identifier and never resolved.
            const bool afterDot = prev && prev->kind == Token::Punct && prev->text == QLatin1String(".");
            // Where a table stands (after FROM, a qualifier before "."), a double-quoted name is a table;
            // where a value stands it is a text, even one that equals a table's name.
            const int nextIndex = nextSignificant(tokens, i + 1);
            const bool qualifier = nextIndex == i + 1 && tokens.at(nextIndex).kind == Token::Punct
                                   && tokens.at(nextIndex).text == QLatin1String(".");
            QString resolved;
            // Resolution is forced only where a table stands. A bare qualifier becomes a table
            // only if the resolver knows it or it ends in .db.
            if (!afterDot && (tableContext || qualifier))
                resolved = resolve(token.text, tableContext);
            token.kind = Token::Word;
            if (afterDot) {
                token.text = detail::quoteIdentifier(token.text);
            } else if (!resolved.isEmpty()) {
                token.text = detail::quoteIdentifier(resolved);
                noteTable(resolved);
            } else {
                // For example, WHERE CITY = "Tokyo" becomes WHERE CITY = 'Tokyo'.
                token.text = literal(token.text);
                token.kind = Token::SingleQuoted;
            }
        }
    }

    // Structure statements of the dialect.
    if (firstIs("ALTER")) {
        // ALTER TABLE t ADD name type | ALTER TABLE t DROP name
        int i = nextSignificant(tokens, first + 1);            // TABLE
        // The tokens after ALTER are read as TABLE, then the table, then the action. An optional
        // COLUMN word before the column's name is skipped.
        const int tableAt = i >= 0 ? nextSignificant(tokens, i + 1) : -1;
        const int actionAt = tableAt >= 0 ? nextSignificant(tokens, tableAt + 1) : -1;
        // A statement too short for these parts, or with an action other than ADD or DROP, falls
        // through to the general rewrite.
        if (actionAt >= 0) {
            int columnAt = nextSignificant(tokens, actionAt + 1);
            if (columnAt >= 0 && tokens.at(columnAt).isWord("COLUMN"))
                columnAt = nextSignificant(tokens, columnAt + 1);
            if (columnAt >= 0) {
                result.column = unquoted(tokens.at(columnAt));
                // head is the text up to the action word, with its table already resolved by the
                // loop above.
                const QString head = joinTokens(tokens, 0, actionAt);
                if (tokens.at(actionAt).isWord("ADD")) {
                    result.kind = StatementKind::AlterAdd;
                    // ADD keeps whatever follows the name, such as its type, as written: ALTER
                    // TABLE t ADD age INTEGER becomes ADD COLUMN, the quoted age, then INTEGER.
                    result.sql = head + QStringLiteral("ADD COLUMN ") + detail::quoteIdentifier(result.column)
                                 + joinTokens(tokens, columnAt + 1, int(tokens.size()));
                    return result;
                }
                if (tokens.at(actionAt).isWord("DROP")) {
                    result.kind = StatementKind::AlterDrop;
                    // Any text after the column's name is dropped.
                    result.sql = head + QStringLiteral("DROP COLUMN ") + detail::quoteIdentifier(result.column);
                    return result;
                }
            }
        }
    }
    if (result.kind == StatementKind::CreateIndex) {
        // The index's name is the first significant token after INDEX. It is renamed after its
        // table only when a table was found, for example after ON.
        int indexWord = first;
        while (indexWord >= 0 && !tokens.at(indexWord).isWord("INDEX"))
            indexWord = nextSignificant(tokens, indexWord + 1);
        const int nameAt = nextSignificant(tokens, indexWord + 1);
        if (nameAt >= 0 && !result.table.isEmpty()) {
            result.column = unquoted(tokens.at(nameAt));
            tokens[nameAt].kind = Token::Word;
            tokens[nameAt].text = detail::quoteIdentifier(indexSqlName(result.table, result.column));
        }
    }
    if (result.kind == StatementKind::DropIndex) {
        // DROP INDEX "Info.DB".name
        const int indexWord = nextSignificant(tokens, first + 1);
        const int tableAt = nextSignificant(tokens, indexWord + 1);
        const int dot = tableAt >= 0 ? nextSignificant(tokens, tableAt + 1) : -1;
        const int nameAt = dot >= 0 ? nextSignificant(tokens, dot + 1) : -1;
        if (nameAt >= 0 && tokens.at(dot).text == QLatin1String(".")) {
            // The table token is taken as the loop above left it, without its quotes.
            result.table = unquoted(tokens.at(tableAt));
            result.column = unquoted(tokens.at(nameAt));
            // The table, the dot and the name become one quoted index name, the same name CREATE
            // INDEX gives.
            result.sql = joinTokens(tokens, 0, tableAt)
                         + detail::quoteIdentifier(indexSqlName(result.table, result.column))
                         + joinTokens(tokens, nameAt + 1, int(tokens.size()));
            return result;
        }
    }
    // Every other statement, including a structure statement that did not match its form, is
    // rejoined with its casts rewritten.
    result.sql = rewriteCasts(tokens, 0, int(tokens.size()));
    return result;
}

// ok stays false for anything beyond one table with an optional alias, condition and order. Fields
// filled before the parse gave up may still be set.
SimpleSelect parseSimpleSelect(const QString &translatedSql)
{
    SimpleSelect select;
    QList<Token> tokens = tokenize(translatedSql);
    // Drop a trailing ';'
    for (int i = int(tokens.size()) - 1; i >= 0; --i) {
        if (tokens.at(i).kind == Token::Space)
            continue;
        if (tokens.at(i).text == QLatin1String(";"))
            tokens.remove(i, tokens.size() - i);
        break;
    }
    const int first = nextSignificant(tokens, 0);
    if (first < 0 || !tokens.at(first).isWord("SELECT"))
        return select;
    int fromAt = -1;
    int whereAt = -1;
    int orderAt = -1;
    int depth = 0;
    // depth keeps the FROM, WHERE or ORDER of a subquery from being taken as the outer one.
    for (int i = first + 1; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if (t.kind == Token::Punct && t.text == QLatin1String("("))
            ++depth;
        else if (t.kind == Token::Punct && t.text == QLatin1String(")"))
            --depth;
        if (t.kind != Token::Word)
            continue;
        // These words end the attempt wherever they stand, even inside a subquery.
        if (t.isWord("DISTINCT") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("UNION")
            || t.isWord("JOIN") || t.isWord("LIMIT") || t.isWord("INTERSECT") || t.isWord("EXCEPT"))
            return select;
        if (depth == 0 && fromAt < 0 && t.isWord("FROM"))
            fromAt = i;
        else if (depth == 0 && fromAt >= 0 && whereAt < 0 && orderAt < 0 && t.isWord("WHERE"))
            whereAt = i;
        else if (depth == 0 && fromAt >= 0 && orderAt < 0 && t.isWord("ORDER"))
            orderAt = i;
    }
    if (fromAt < 0)
        return select;
    // Aggregates in the column list make the result a computed one.
    for (int i = first + 1; i < fromAt; ++i) {
        const Token &t = tokens.at(i);
        static const char *const aggregates[] = {"MAX", "MIN", "COUNT", "SUM", "AVG", "TOTAL", "GROUP_CONCAT"};
        for (const char *a : aggregates) {
            if (t.isWord(a)) {
                const int next = nextSignificant(tokens, i + 1);
                // An aggregate name counts only when it is called: MAX( makes the result computed,
                // but a column named MAX does not.
                if (next >= 0 && tokens.at(next).text == QLatin1String("("))
                    return select;
            }
        }
    }
    const int fromEnd = whereAt >= 0 ? whereAt : (orderAt >= 0 ? orderAt : int(tokens.size()));
    QList<int> fromParts;
    for (int i = fromAt + 1; i < fromEnd; ++i) {
        if (tokens.at(i).kind == Token::Space)
            continue;
        // A comma (several tables) or a '(' (a subquery or a call) means the source is not a
        // single table.
        if (tokens.at(i).text == QLatin1String(",") || tokens.at(i).text == QLatin1String("("))
            return select;
        fromParts.append(i);
    }
    // The source must be one to three tokens: the table, the table and an alias, or the table, AS
    // and an alias. For example, FROM KAZOKU K gives the table KAZOKU and the alias K.
    if (fromParts.isEmpty() || fromParts.size() > 3)
        return select;
    select.table = tokens.at(fromParts.at(0)).text;
    if (fromParts.size() == 2)
        select.alias = tokens.at(fromParts.at(1)).text;
    else if (fromParts.size() == 3) {
        if (!tokens.at(fromParts.at(1)).isWord("AS"))
            return select;
        select.alias = tokens.at(fromParts.at(2)).text;
    }
    select.selectList = joinTokens(tokens, first + 1, fromAt).trimmed();
    if (whereAt >= 0)
        select.where = joinTokens(tokens, whereAt + 1, orderAt >= 0 ? orderAt : int(tokens.size())).trimmed();
    if (orderAt >= 0) {
        int byAt = nextSignificant(tokens, orderAt + 1);
        // An ORDER that is not followed by BY leaves ok false.
        if (byAt < 0 || !tokens.at(byAt).isWord("BY"))
            return select;
        select.orderBy = joinTokens(tokens, byAt + 1, int(tokens.size())).trimmed();
    }
    select.ok = true;
    return select;
}

} // namespace db::sql
