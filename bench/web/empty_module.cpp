// The empty module of the web page's figures: a program that does nothing.
int main() { return 0; }
