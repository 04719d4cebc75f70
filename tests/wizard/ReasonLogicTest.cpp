/*
 * Tests the reason page logic: the fixed list of offered reasons, loading reason, location and
 * contact from the model when the page is entered, and writing them back exactly as typed whether
 * the user leaves by Next or by Back. Each pass of the loop builds a fresh model and sink, so the
 * two ways out cannot affect each other.
 */
#include "wizard/ReasonLogic.h"

#include <gtest/gtest.h>

#include "RecordingSink.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

TEST(ReasonLogicTest, TheListIsAlphabetical) {
    // The expected order is the order the page offers, so any change in sorting or wording fails
    // here.
    EXPECT_EQ(ReasonLogic::offeredReasons(), (std::vector<std::u16string>{
                                                 u"Подпись документа",
                                                 u"Я - автор этого документа",
                                                 u"Я одобряю этот документ",
                                                 u"Я подтверждаю точность и целостность этого документа",
                                                 u"Я проверил этот документ",
                                                 u"Я согласен с выделенными пунктами настоящего документа",
                                                 u"Я согласен с условиями подписания этого документа",
                                             }));
}

TEST(ReasonLogicTest, NextAndBackSaveTheThreeFieldsAsTyped) {
    // Both directions must save: leaving by Back keeps edits just as Next does.
    for (const bool viaNext : {true, false}) {
        SCOPED_TRACE(viaNext ? "Next" : "Back");
        WizardModel model;
        test::RecordingSink sink;
        model.settings.Reason = u"Я проверил этот документ";
        model.settings.Location = u"Москва";
        model.settings.Contact = u"+7 495 000-00-00";
        ReasonLogic logic(model, sink);
        logic.create();
        logic.activate();
        EXPECT_EQ(logic.reason(), u"Я проверил этот документ");
        EXPECT_EQ(logic.location(), u"Москва");
        EXPECT_EQ(logic.contact(), u"+7 495 000-00-00");
        // Back and Next are both offered, and Next carries the launch caption because the run
        // starts from here.
        EXPECT_EQ(logic.buttons(), BackButton | NextButton);
        EXPECT_EQ(logic.nextCaption(), u"Запуск");

        logic.setReason(u"Согласовано с бухгалтерией");
        // An empty location is stored as empty rather than falling back to the loaded value.
        logic.setLocation(u"");
        logic.setContact(u"ivanov@example.ru");
        if (viaNext)
            EXPECT_TRUE(logic.next());
        else
            logic.back();
        EXPECT_EQ(model.settings.Reason, u"Согласовано с бухгалтерией");
        EXPECT_EQ(model.settings.Location, u"");
        EXPECT_EQ(model.settings.Contact, u"ivanov@example.ru");
    }
}

TEST(ReasonLogicTest, HeaderTexts) {
    WizardModel model;
    test::RecordingSink sink;
    // The header texts come from a const page that was never created or activated.
    const ReasonLogic logic(model, sink);
    EXPECT_EQ(logic.id(), PageId::Reason);
    EXPECT_EQ(logic.title(), u"Параметры подписи");
    EXPECT_EQ(logic.subtitle(), u"Заполните дополнительную информацию о подписи");
}

}  // namespace
}  // namespace zv::wizard
