/* An absolute symbol whose value is lookup_function_0's offset in the module. */
lookup_absolute_function = ABSOLUTE(lookup_function_0);
