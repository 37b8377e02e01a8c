package harness;

import java.nio.file.Files;
import java.nio.file.Path;
import org.apache.solr.client.solrj.request.CollectionAdminRequest;
import org.apache.solr.cloud.MiniSolrCloudCluster;
import org.apache.solr.embedded.JettyConfig;

/**
 * Starts a SolrCloud on 127.0.0.1 for the tests: an embedded ZooKeeper, two Solr nodes, and the
 * collection "analytics" in two shards of one replica each.
 *
 * <pre>java [-Dharness.watchStdin=false] -cp CP harness.CloudLauncher CONFIGSET WORK_DIR [READY_FILE]</pre>
 *
 * CONFIGSET is a directory holding schema.xml and solrconfig.xml; WORK_DIR receives the nodes'
 * files. Once the collection is active, prints "SOLR_READY baseUrl port" for the first node (the
 * collection's URL is baseUrl + "/analytics") and, when READY_FILE is given, writes the same line
 * there. Exits 1 if the cluster fails to start. Stops on end of standard input (unless
 * watchStdin is false) or on SIGTERM.
 */
public final class CloudLauncher {
  private static final String COLLECTION = "analytics";

  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: CloudLauncher CONFIGSET WORK_DIR [READY_FILE]");
      System.exit(2);
    }
    Path configset = Path.of(args[0]).toAbsolutePath().normalize();
    Path work = Path.of(args[1]).toAbsolutePath().normalize();
    if (!Files.isRegularFile(configset.resolve("solrconfig.xml"))) {
      System.err.println("no solrconfig.xml in " + configset);
      System.exit(2);
    }
    if (System.getProperty("solr.log.dir") == null) {
      System.setProperty("solr.log.dir", System.getProperty("java.io.tmpdir"));
    }
    Files.createDirectories(work);
    MiniSolrCloudCluster cluster = null;
    try {
      JettyConfig jetty = JettyConfig.builder().setContext("/solr").withPortRetryTime(0).build();
      cluster = new MiniSolrCloudCluster(2, work, jetty);
      cluster.uploadConfigSet(configset, COLLECTION);
      CollectionAdminRequest.createCollection(COLLECTION, COLLECTION, 2, 1)
          .process(cluster.getSolrClient());
      cluster.waitForActiveCollection(COLLECTION, 2, 2);
    } catch (Exception e) {
      System.err.println("SolrCloud failed to start: " + e);
      e.printStackTrace();
      shutdownQuietly(cluster);
      System.exit(1);
    }
    final MiniSolrCloudCluster started = cluster;
    Runtime.getRuntime()
        .addShutdownHook(new Thread(() -> shutdownQuietly(started), "solr-cloud-stop"));
    var node = cluster.getJettySolrRunners().get(0);
    ReadyLine.announceAndWait(
        node.getBaseUrl(),
        node.getLocalPort(),
        "collection=" + COLLECTION,
        ReadyLine.readyFile(args, 2));
  }

  private static void shutdownQuietly(MiniSolrCloudCluster cluster) {
    if (cluster == null) return;
    try {
      cluster.shutdown();
    } catch (Exception e) {
      System.err.println("SolrCloud stop failed: " + e);
    }
  }
}
