/*
 * Hands walkwin::Main to forms::runprogram and exits with the status it returns.
 */
#include "platform/forms/forms.h"
#include "programs/walkwin/walkwin.h"

int main() {
    return forms::runprogram("walkwin", walkwin::Main);
}
