/* Reads a notation text with libtarvik and prints its messages as JSON. */
#include <stdio.h>

#include "tarvik.h"

int main(void) {
  char* json = tarvik_parse("[CALL]\n[get_weather]\ncity:Paris\n");
  if (json == NULL) {
    fputs("not a notation text tarvik accepts\n", stderr);
    return 1;
  }
  puts(json);
  tarvik_free_string(json);
  return 0;
}
