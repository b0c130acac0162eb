// The program that each layer of the screens is linked into, whole, with
// only the layers below it (tavira/CMakeLists.txt, tavira_layer_check): it
// never runs; that it links is the check.
int main() { return 0; }
