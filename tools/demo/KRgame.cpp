// The demo's stand-in for the game, "KRgame.exe": a window that says which version of the game is installed
// (the first line of ../data/version.txt beside its bin folder) and who signed in, and the start status the
// launcher waits for: once the window is up it writes 0 into the shared memory object the launcher names in
// KR_GAME_STATUS_OBJECT (no object named: nothing to write). It runs until its window is closed.
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::string InstalledVersion()
{
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  std::ifstream file(exe.parent_path().parent_path() / "data/version.txt");
  std::string version;
  std::getline(file, version);
  return version.empty() ? "unknown" : version;
}

// The status object is the launcher's: it exists only while the launcher waits, so it is created here
// with the owner's rights only.
bool WriteStartStatus(int32_t status)
{
  const char* name = std::getenv("KR_GAME_STATUS_OBJECT");
  if (!name || !*name)
    return true;
  int fd = shm_open(name, O_CREAT | O_RDWR, 0600);
  if (fd < 0)
    return false;
  bool written = ftruncate(fd, sizeof status) == 0 && pwrite(fd, &status, sizeof status, 0) == sizeof status;
  close(fd);
  return written;
}

gboolean OnShown(gpointer)
{
  if (!WriteStartStatus(0))
    std::fprintf(stderr, "KRgame: the start status could not be written\n");
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "KRgame: no display\n");
    WriteStartStatus(3);
    return 3;
  }
  std::string version = InstalledVersion();
  const char* login = std::getenv("a_login");
  std::printf("KRgame: version %s started\n", version.c_str());
  std::fflush(stdout);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
      "window { background: linear-gradient(#1b1430, #b8613a); }"
      "label { color: #fbe9c3; }"
      ".title { font-size: 40px; font-weight: bold; letter-spacing: 6px; }"
      ".version { font-size: 22px; color: #ffd27a; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  std::string title = "Kestrel Realms " + version;
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* name = gtk_label_new("KESTREL REALMS");
  gtk_style_context_add_class(gtk_widget_get_style_context(name), "title");
  std::string versionText = "version " + version;
  GtkWidget* versionLabel = gtk_label_new(versionText.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(versionLabel), "version");
  std::string who = login && *login ? std::string("signed in as ") + login : std::string("signed in by key");
  GtkWidget* whoLabel = gtk_label_new(who.c_str());
  gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), versionLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), whoLabel, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  g_idle_add(OnShown, nullptr);
  gtk_main();
  g_object_unref(css);
  return 0;
}
