/*
 * Starts tigerview::Main through forms::runprogram and returns that call's result as exit status.
 */
#include "programs/tigerview/tigerview.h"

#include "platform/forms/forms.h"

int main() {
    return forms::runprogram("tigerview", tigerview::Main);
}
