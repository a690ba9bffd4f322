/*
 * Passes cubewalk::Main to forms::runprogram, whose result becomes the exit status.
 */
#include "platform/forms/forms.h"
#include "programs/cubewalk/cubewalk.h"

int main() {
    return forms::runprogram("cubewalk", cubewalk::Main);
}
