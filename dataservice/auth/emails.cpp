/*
 * Builds the two French messages the sign-in flow sends, recovery and address confirmation. Each
 * fills the recipient, a fixed subject and a body into which the caller's link is spliced between
 * blank lines.
 */
#include "auth/emails.hpp"

namespace domivel::dataservice::auth {

EmailMessage recovery_email(std::string_view to, std::string_view link) {
    EmailMessage message;
    // `to` is copied as given; any checking of the address happens before this call.
    message.to = to;
    message.subject = "Réinitialisation de votre mot de passe";
    // The body's promise of a one-hour, single-use link describes the token the caller creates;
    // nothing here enforces it.
    message.body =
        "Bonjour,\n"
        "\n"
        "Nous avons reçu une demande de réinitialisation du mot de passe de votre compte Domivel.\n"
        "Ouvrez le lien ci-dessous pour choisir un nouveau mot de passe. Il est valable une heure "
        "et ne sert qu'une fois.\n"
        "\n" +
        std::string(link) +
        "\n"
        "\n"
        "Si vous n'êtes pas à l'origine de cette demande, ignorez ce message : votre mot de passe "
        "reste inchangé.\n"
        "\n"
        "L'équipe Domivel\n";
    return message;
}

EmailMessage confirmation_email(std::string_view to, std::string_view link) {
    EmailMessage message;
    message.to = to;
    message.subject = "Confirmez votre adresse email";
    // The link is inserted as it is, without escaping, so it must already be in its final URL
    // form.
    message.body =
        "Bonjour,\n"
        "\n"
        "Merci de votre inscription sur Domivel.\n"
        "Ouvrez le lien ci-dessous pour confirmer votre adresse email et activer votre compte.\n"
        "\n" +
        std::string(link) +
        "\n"
        "\n"
        "Si vous n'avez pas créé de compte, ignorez ce message.\n"
        "\n"
        "L'équipe Domivel\n";
    return message;
}

}  // namespace domivel::dataservice::auth
