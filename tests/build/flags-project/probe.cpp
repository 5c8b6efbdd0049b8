// compiled only to read its compile line
