/*
 * Hands out one shared read-only set of texts, built on first use.
 */
#include "shell/kit/commontexts.h"

const CommonTexts &CommonTexts::get()
{
    static const CommonTexts texts;
    return texts;
}
