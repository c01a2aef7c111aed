/*
 * Holds the text of the two public pages and builds them on request: page() picks a body by path
 * and wrap() puts the shared HTML head, style and heading around it.
 */
#include "server/pages.h"

namespace kavri::server::pages {

namespace {

// The title appears twice, in the head and as the heading. Neither argument is escaped, so they
// must be ready HTML; both callers pass literals.
QByteArray wrap(const char *title, const char *body)
{
    return QByteArray("<!doctype html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<title>")
           + title + "</title><style>body{font-family:sans-serif;max-width:720px;margin:40px "
                     "auto;padding:0 16px;line-height:1.5;color:#222}</style></head><body>\n<h1>"
           + title + "</h1>\n" + body + "\n</body></html>\n";
}

} // namespace

QByteArray page(const QString &path)
{
    // The whole path is compared, case included, so "/offer.html?x=1" matches nothing.
    if (path == QLatin1String("/offer.html"))
        return wrap("Публичная оферта Kavri CRM",
                    "<p>Kavri CRM — программа для репетиторов и небольших студий: учёт учеников, "
                    "расписания, оплат и заявок.</p>\n"
                    "<p>Регистрируя аккаунт, вы принимаете условия этой оферты. Сервис "
                    "предоставляется «как есть»; вы сами отвечаете за данные, которые в него "
                    "вносите, и за их законность.</p>\n"
                    "<p>Аккаунт можно перестать использовать в любой момент. Резервную копию "
                    "данных можно выгрузить в разделе «Настройки».</p>");
    // This text makes statements about hashing and the use of email; a change to either in the
    // service has to be carried over here.
    if (path == QLatin1String("/privacy.html"))
        return wrap("Политика конфиденциальности",
                    "<p>Мы храним только то, что нужно для работы: логин, email для "
                    "восстановления пароля и данные вашей студии.</p>\n"
                    "<p>Пароли хранятся только в виде стойкого хеша (Argon2id), ключи входа — "
                    "только в виде хеша. Данные не передаются третьим лицам и не используются "
                    "для рекламы.</p>\n"
                    "<p>Email используется только для отправки кода восстановления пароля.</p>");
    // An empty array tells the caller that there is no such page.
    return {};
}

} // namespace kavri::server::pages
