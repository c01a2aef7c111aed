// The Settings page as data (page id `settings`), with the questions closed and the
// default support address.

#include "business/settings/export.h"

namespace exports {

json::Value dumpPage(const AccountDocument &, const pagedump::Options &)
{
    json::Array questionRows;
    for (const Question &q : questions())
        questionRows.push_back(pagedump::row({q.question}));
    const SupportLinks links = supportLinks({}, defaultSupportEmail());
    return pagedump::page(QStringLiteral("settings"), {
        pagedump::section(QStringLiteral("head"), {QStringLiteral("⚙️ Настройки")}),
        pagedump::section(QStringLiteral("export"),
                          {QStringLiteral("💾 Экспорт и резервные копии"),
                           QStringLiteral("Твои данные — твои. Скачай полную копию в любой момент."),
                           QStringLiteral("📦 Скачать всё (JSON)"), QStringLiteral("📄 Ученики в Excel (CSV)")}),
        pagedump::section(QStringLiteral("calendar"),
                          {QStringLiteral("📅 Календарь в телефоне"),
                           QStringLiteral("Уроки в календаре телефона: скопируй ссылку и добавь её как подписку — "
                                          "новые уроки появятся там сами."),
                           QStringLiteral("📋 Скопировать ссылку"), QStringLiteral("Отозвать ссылку")}),
        pagedump::section(QStringLiteral("questions"), {QStringLiteral("❓ Частые вопросы")}, std::move(questionRows), true),
        pagedump::section(QStringLiteral("support"),
                          {QStringLiteral("📮 Поддержка"), links.mailText, QStringLiteral("Оферта"),
                           QStringLiteral("Политика конфиденциальности"),
                           QStringLiteral("Отвечаем в течение дня. В письме укажи логин и опиши проблему.")}),
    });
}

} // namespace exports
